#pragma once

#include "QSMAttributedString.h"
#include "QSMTallierStats.h"

#include <QByteArray>
#include <QString>
#include <stop_token>
#include <variant>

// The counting behind the service: the same figures the statistics model computes in process, for
// RTF data and for the bytes of a DOCX package. Reentrant; runs on any thread of a program without
// widgets.
namespace QSMTallierCounting {

// Why a document could not be counted: a D-Bus error name and a message for people.
struct Failure
{
    QString name;
    QString message;
};

using Result = std::variant<QSMTallierStats, Failure>;

// The answer to a request whose work was stopped.
Failure cancelled();

// The figures TallierModel gives for the text; runs on a thread without widgets. A short text is
// counted on the calling thread alone, a long one in pieces on the global thread pool. Once stop
// is requested the pieces not yet measured count no lines, and the result is to be discarded.
QSMTallierStats statsOfAttributedString(const QSMAttributedString &string, std::stop_token stop = {});

// The figures, or the failure; cancelled() when stop was requested before the count ended.
Result countRTFData(const QByteArray &data, std::stop_token stop = {});
Result countDocXData(const QByteArray &data, std::stop_token stop = {});

} // namespace QSMTallierCounting
