#include "QSMPrinterPaperCache.h"

QSMPrinterPaperCache::QSMPrinterPaperCache(Source source) : m_source(std::move(source)) {}

QSMPrinterPapers QSMPrinterPaperCache::papers()
{
    QMutexLocker locker(&m_lock);
    if (m_keeping && m_answer)
        return *m_answer;
    const quint64 generation = m_generation;
    const Source source = m_source;
    locker.unlock();
    QSMPrinterPapers answer = source();
    locker.relock();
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
