#include "QSMPrinterPaperCache.h"

QSMPrinterPaperCache::QSMPrinterPaperCache(Source source) : m_source(std::move(source)) {}

QSMPrinterPapers QSMPrinterPaperCache::papers()
{
    QMutexLocker locker(&m_lock);
    // While answers are kept, the source is asked once at a time: pieces of one text counted side
    // by side wait for the first lookup instead of each asking the printing system.
    while (m_keeping && !m_answer && m_reading)
        m_readDone.wait(&m_lock);
    if (m_keeping && m_answer)
        return *m_answer;
    const quint64 generation = m_generation;
    const Source source = m_source;
    const bool reading = m_keeping;
    m_reading = m_reading || reading;
    locker.unlock();
    QSMPrinterPapers answer = source();
    locker.relock();
    if (reading) {
        m_reading = false;
        m_readDone.wakeAll();
    }
    if (m_keeping && generation == m_generation)
        m_answer = answer;
    return answer;
}

void QSMPrinterPaperCache::setSource(Source source)
{
    const QMutexLocker locker(&m_lock);
    m_source = std::move(source);
    m_answer.reset();
    ++m_generation;
}

void QSMPrinterPaperCache::setKeeping(bool keeping)
{
    const QMutexLocker locker(&m_lock);
    m_keeping = keeping;
    m_answer.reset();
    ++m_generation;
}

void QSMPrinterPaperCache::drop()
{
    const QMutexLocker locker(&m_lock);
    m_answer.reset();
    ++m_generation;
}
