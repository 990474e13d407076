#include "generator/InvDlgHelpers.h"

#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

JetDb* OpenInventoryPasteSource(const QString& path, std::unique_ptr<JetDb>& opened, const QStringList& tables,
                                QWidget* parent)
{
    const QFileInfo file(path);
    if (file.isFile() && file.suffix().compare(QStringLiteral("CHD"), Qt::CaseInsensitive) == 0) {
        try {
            auto db = std::make_unique<JetDb>();
            db->Open(path, true);
            bool usable = db->TableExists(QStringLiteral("CH"));
            for (const QString& table : tables)
                usable = usable && db->TableExists(table);
            if (usable) {
                opened = std::move(db);
                return opened.get();
            }
        } catch (const JetError&) {
        }
    }
    VkMessageBox(QStringLiteral("打开源数据库：") + path + QStringLiteral(" 失败！"), MB_OK | MB_ICONWARNING, QString(),
                 parent);
    return nullptr;
}

void CInvCodeEditDlg::BuildLayout(QGridLayout* grid, int firstRow)
{
    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(this);
        SetControlId(label, 1004 + i);
        auto* edit = new CVkEdit(this);
        SetControlId(edit, 1014 + i);
        grid->addWidget(label, firstRow + i / 2, (i % 2) * 3);
        grid->addWidget(edit, firstRow + i / 2, (i % 2) * 3 + 1, 1, 2 - i % 2);
        m_attributeLabels << label;
        m_attributeEdits << edit;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CInvCodeEditDlg::ShowAttributeRows(const QStringList& captions)
{
    const int n = std::min(int(captions.size()), 10);
    for (int i = 0; i < 10; ++i) {
        m_attributeLabels[i]->setText(captions.value(i));
        m_attributeLabels[i]->setVisible(i < n);
        m_attributeEdits[i]->setVisible(i < n);
        m_attributeEdits[i]->setEnabled(i < n);
        m_attributeEdits[i]->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
        m_attributeEdits[i]->setMaxLength(50);
    }
}
