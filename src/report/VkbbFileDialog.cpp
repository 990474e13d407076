/*
 * Extends Qt's own file dialog with a read-only check box and carries its state over from one
 * showing to the next. The flag is copied to the box on showing and back only on accepting, so a
 * tick made before cancelling is dropped.
 */
#include "report/VkbbFileDialog.h"

#include "platform/FileLists.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>

CVkbbFileDialog::CVkbbFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& defaultSuffix)
    : QFileDialog(parent, caption, QString(), FileFilterToQt(filter))
{
    // Must come before layout() is used below: only the dialog drawn by Qt has a grid to which the
    // box can be added.
    setOption(QFileDialog::DontUseNativeDialog, true);
    ShowFilesInProgramLocale(*this);
    // Never the program's working folder: the folder of the last report file chosen, else the data folder.
    setDirectory(PromptStartPath(FileChoice::Open, QString(), filter));
    setDefaultSuffix(defaultSuffix);
    m_pReadOnlyBox = new QCheckBox(QStringLiteral("以只读方式打开"), this);
    m_pReadOnlyBox->setObjectName(QStringLiteral("1089"));
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_pReadOnlyBox, grid->rowCount(), 0, 1, grid->columnCount());
}

void CVkbbFileDialog::showEvent(QShowEvent* event)
{
    m_pReadOnlyBox->setChecked(m_bReadOnly);
    QFileDialog::showEvent(event);
}

void CVkbbFileDialog::accept()
{
    m_bReadOnly = m_pReadOnlyBox->isChecked();
    QFileDialog::accept();
}
