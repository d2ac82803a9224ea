#include "platform/gui/uDialogRunner.h"

#include <QDialog>
#include <utility>

namespace {

tDialogRunner g_runner; // empty: QDialog::exec

} // namespace

int RunDialog(QDialog &dialog)
{
    return g_runner ? g_runner(dialog) : dialog.exec();
}

tDialogRunnerScope::tDialogRunnerScope(tDialogRunner runner)
    : m_previous(std::exchange(g_runner, std::move(runner)))
{
}

tDialogRunnerScope::~tDialogRunnerScope()
{
    g_runner = std::move(m_previous);
}
