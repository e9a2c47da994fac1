#pragma once

#include <QTextDocumentFragment>
#include <optional>

// One item a host hands to an extension. The extension reads only the rich text of the item.
class QSMExtensionItem
{
public:
    QSMExtensionItem() = default;
    explicit QSMExtensionItem(const QTextDocumentFragment &attributedContentText)
        : m_attributedContentText(attributedContentText)
    {
    }

    const std::optional<QTextDocumentFragment> &attributedContentText() const
    {
        return m_attributedContentText;
    }
    void setAttributedContentText(const std::optional<QTextDocumentFragment> &text)
    {
        m_attributedContentText = text;
    }

private:
    std::optional<QTextDocumentFragment> m_attributedContentText;
};
