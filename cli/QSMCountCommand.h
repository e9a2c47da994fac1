#pragma once

#include "QSMTallierStats.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

// The command-line counter: the eight figures of each file, and their total, as labels or JSON.
class QSMCountCommand
{
public:
    enum class Status
    {
        Success = 0,
        SomeFilesFailed = 1,
        BadUsage = 2
    };

    // Runs the command with its arguments (without the program name).
    static Status run(const QStringList &arguments, QTextStream &out, QTextStream &err);

    // The figures of one file ("-" is standard input, decoded as a plain-text file), as the main
    // program counts them.
    static std::optional<QSMTallierStats> figuresOfFile(const QString &path, QString *error);
};
