#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QSMTouchBar;

// One item of a touch bar: an identifier and the control that shows it.
class QSMCustomTouchBarItem
{
public:
    explicit QSMCustomTouchBarItem(const QString &identifier) : m_identifier(identifier) {}

    QString identifier() const { return m_identifier; }
    QWidget *view() const { return m_view; }
    void setView(QWidget *view) { m_view = view; }

private:
    QString m_identifier;
    QPointer<QWidget> m_view;
};

// Makes the items of a touch bar on request.
class QSMTouchBarDelegate
{
public:
    virtual ~QSMTouchBarDelegate() = default;
    // The item for the identifier, or none for an identifier the delegate does not know.
    virtual std::unique_ptr<QSMCustomTouchBarItem> touchBar(QSMTouchBar *touchBar,
                                                            const QString &identifier) = 0;

protected:
    QSMTouchBarDelegate() = default;
    QSMTouchBarDelegate(const QSMTouchBarDelegate &) = default;
    QSMTouchBarDelegate &operator=(const QSMTouchBarDelegate &) = default;
};

// The model of a strip of controls that mirrors a window's main choices.
class QSMTouchBar
{
public:
    static constexpr auto FlexibleSpaceItemIdentifier = "qsm.touchbar.item.flexibleSpace";
    static constexpr auto OtherItemsProxyItemIdentifier = "qsm.touchbar.item.otherItemsProxy";

    QSMTouchBarDelegate *delegate() const { return m_delegate; }
    void setDelegate(QSMTouchBarDelegate *delegate) { m_delegate = delegate; }

    QString customizationIdentifier() const { return m_customizationIdentifier; }
    void setCustomizationIdentifier(const QString &identifier) { m_customizationIdentifier = identifier; }

    QList<QString> defaultItemIdentifiers() const { return m_defaultItemIdentifiers; }
    void setDefaultItemIdentifiers(const QList<QString> &identifiers)
    {
        m_defaultItemIdentifiers = identifiers;
    }

    QList<QString> customizationAllowedItemIdentifiers() const
    {
        return m_customizationAllowedItemIdentifiers;
    }
    void setCustomizationAllowedItemIdentifiers(const QList<QString> &identifiers)
    {
        m_customizationAllowedItemIdentifiers = identifiers;
    }

    // Asks the delegate for the item of the identifier.
    std::unique_ptr<QSMCustomTouchBarItem> itemForIdentifier(const QString &identifier)
    {
        return m_delegate ? m_delegate->touchBar(this, identifier) : nullptr;
    }

private:
    QSMTouchBarDelegate *m_delegate = nullptr;
    QString m_customizationIdentifier;
    QList<QString> m_defaultItemIdentifiers;
    QList<QString> m_customizationAllowedItemIdentifiers;
};
