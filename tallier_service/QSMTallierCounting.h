#pragma once

#include "QSMTallierStats.h"

#include <QByteArray>
#include <QString>
#include <optional>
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

// Why a document of this size is not counted (empty, or over the largest size); nothing when it may be.
std::optional<Failure> sizeFailure(qint64 size);

// The answer to a request whose work was stopped.
Failure cancelled();

// The figures, or the failure; cancelled() when stop was requested before the count ended.
Result countRTFData(const QByteArray &data, std::stop_token stop = {});
Result countDocXData(const QByteArray &data, std::stop_token stop = {});

} // namespace QSMTallierCounting
