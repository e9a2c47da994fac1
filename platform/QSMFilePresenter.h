#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// An object that shows a file to the user and wants to hear what others do to it. Registered with
// QSMFileCoordinator::addFilePresenter, it is told, on the main thread, when the file's contents
// changed, when it was moved or renamed (with its new place) and when it is about to be lost; and
// it is asked to hold still while another part of the program reads or writes the file under
// coordination. Every operation has a default that accepts what happens.
class QSMFilePresenter
{
public:
    // Called with the function to call once the other party is done.
    using Reacquirer = std::function<void()>;
    using Relinquisher = std::function<void(Reacquirer reacquirer)>;
    // Called with an empty string when the presenter has made room for the deletion.
    using DeletionCompletionHandler = std::function<void(const QString &error)>;

    virtual ~QSMFilePresenter() = default;

    // The file shown; read when the presenter is registered.
    virtual QUrl presentedItemURL() const = 0;

    virtual void presentedItemDidChange() {}
    virtual void presentedItemDidMoveToURL(const QUrl &newURL) { Q_UNUSED(newURL) }
    virtual void
    accommodatePresentedItemDeletionWithCompletionHandler(const DeletionCompletionHandler &completionHandler)
    {
        completionHandler(QString());
    }
    // Another party is about to read (or write) the file: call `reader` (`writer`) when ready,
    // with a reacquirer that the other party calls when it has finished.
    virtual void relinquishPresentedItemToReader(const Relinquisher &reader)
    {
        reader([] {});
    }
    virtual void relinquishPresentedItemToWriter(const Relinquisher &writer)
    {
        writer([] {});
    }

protected:
    QSMFilePresenter() = default;
    QSMFilePresenter(const QSMFilePresenter &) = default;
    QSMFilePresenter &operator=(const QSMFilePresenter &) = default;
};
