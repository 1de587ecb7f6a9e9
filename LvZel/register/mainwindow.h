#pragma once

#include <QMainWindow>

// The register window: the one main window of the program. Constructing it
// shows it.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;
};
