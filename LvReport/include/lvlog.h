#pragma once

#include <QByteArray>
#include <QDebug>

// Diagnostics follow one convention throughout the program and the report
// library: the source file name, ":", the line number and a tab, then the
// values as the debug stream writes them (one blank between items, strings
// quoted). Use as: LV_LOG << "cannot open" << path;
inline QByteArray lvLogPrefix(const char *file, int line)
{
    // The file's base name alone ("main:106"): readers of debug.txt parse
    // the prefix, and it has never carried the extension.
    QByteArray name(file);
    const int slash = name.lastIndexOf('/');
    if (slash >= 0)
        name = name.mid(slash + 1);
    const int dot = name.indexOf('.');
    if (dot > 0)
        name.truncate(dot);
    return name + ':' + QByteArray::number(line) + '\t';
}

inline QDebug lvLogStream(QDebug stream, const char *file, int line)
{
    // The prefix goes out as it is; from the first value on the stream
    // quotes strings and puts one blank between items (no blank after the tab).
    stream.noquote().nospace() << lvLogPrefix(file, line).constData();
    stream.quote();
    stream.setAutoInsertSpaces(true);
    return stream;
}

#define LV_LOG lvLogStream(qDebug(), __FILE__, __LINE__)
