/*
 * A proxy over the file dialog's model rewrites only the display text of the size and date
 * columns, using the default QLocale. Other columns, other roles and any source that is not a
 * QFileSystemModel pass through unchanged.
 */
#include "platform/gui/uFileDialogModel.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

class tLocalFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // QFileSystemModel's column numbers for size and date modified.
        enum { SizeColumn = 1, DateColumn = 3 };
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != SizeColumn && index.column() != DateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale;
        if (index.column() == DateColumn)
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        // Folders show no size.
        return files->isDir(source) ? QString() : locale.formattedDataSize(files->size(source));
    }
};

} // namespace

void LocaliseFileDialog(QFileDialog &dialog)
{
    // Parented to the dialog, which deletes the proxy with itself.
    dialog.setProxyModel(new tLocalFileColumns(&dialog));
}
