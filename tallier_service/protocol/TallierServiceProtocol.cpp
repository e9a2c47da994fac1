#include "TallierServiceProtocol.h"

#include <array>

namespace TallierServiceProtocol {

QList<QVariant> argumentsFromStats(const QSMTallierStats &stats)
{
    QList<QVariant> arguments;
    arguments.reserve(8);
    for (const quint64 figure :
         {stats.numberOfWords, stats.numberOfCharacters, stats.numberOfCharactersIncludingWhitespace,
          stats.numberOfSentences, stats.numberOfLines, stats.numberOfHardLineBreaks,
          stats.numberOfParagraphs, stats.numberOfIndentedParagraphs})
        arguments.append(QVariant::fromValue<qulonglong>(figure));
    return arguments;
}

std::optional<QSMTallierStats> statsFromArguments(const QList<QVariant> &arguments)
{
    if (arguments.size() != 8)
        return std::nullopt;
    std::array<quint64, 8> figures{};
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        if (arguments.at(index).metaType() != QMetaType::fromType<qulonglong>())
            return std::nullopt;
        figures[size_t(index)] = arguments.at(index).toULongLong();
    }
    return QSMTallierStats{figures[0], figures[1], figures[2], figures[3],
                           figures[4], figures[5], figures[6], figures[7]};
}

} // namespace TallierServiceProtocol
