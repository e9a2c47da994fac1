#pragma once

#include "QSMPrintSystem.h"

#include <QMutex>
#include <QWaitCondition>
#include <functional>
#include <optional>

// One answer of the printing system, kept while the printing system's change notices are
// followed (setKeeping) and until the next notice drops it; while kept, lookups that come during
// a lookup wait for its answer. Without that, every lookup asks the source. Any thread.
class QSMPrinterPaperCache
{
public:
    using Source = std::function<QSMPrinterPapers()>;

    explicit QSMPrinterPaperCache(Source source);

    QSMPrinterPapers papers();
    void setSource(Source source);
    void setKeeping(bool keeping);
    void drop();

private:
    QMutex m_lock;
    Source m_source;
    std::optional<QSMPrinterPapers> m_answer;
    // Counts drops, so that an answer read while a drop came is not kept.
    quint64 m_generation = 0;
    bool m_keeping = false;
    // A kept answer is being read; the others wait for it.
    bool m_reading = false;
    QWaitCondition m_readDone;
};
