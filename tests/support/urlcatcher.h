#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Catches the URLs a test's code opens through QDesktopServices while it
// exists, instead of starting the desktop's program for them: local files
// by default, or the schemes given (for example "http" and "https").
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList &schemes = { QStringLiteral("file") });
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
};
