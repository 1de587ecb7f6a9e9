#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Catches the local files a test's code opens through QDesktopServices
// while it exists, instead of starting the desktop's program for them.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url);
};
