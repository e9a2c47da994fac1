#pragma once

#include "QSMAttributedString.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the text another program hands over with its type: RTF ("text/rtf", "application/rtf"),
// HTML ("text/html") or plain text ("text/plain"), in any case and with parameters such as a
// charset after a semicolon. The bytes come from elsewhere: anything that is not text of that type
// gives none, never an empty text.
class QSMSelectedTextReader
{
public:
    QSMSelectedTextReader() = delete;

    static std::optional<QSMAttributedString> attributedString(const QString &mimeType,
                                                               const QByteArray &data);
};
