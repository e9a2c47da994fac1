#pragma once

#include "QSMAttributedString.h"
#include "QSMTallierStats.h"

#include <QByteArray>
#include <QString>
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

// The figures TallierModel gives for the text; runs on a thread without widgets.
QSMTallierStats statsOfAttributedString(const QSMAttributedString &string);

Result countRTFData(const QByteArray &data);
Result countDocXData(const QByteArray &data);

} // namespace QSMTallierCounting
