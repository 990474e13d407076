/*
 * Shared helpers for the inventory dialogs: they open the source file of a paste, fill and read
 * the month and operator combos, turn a partner code into a condition or a display text, and build
 * number texts from list rows. The free functions keep no state and give results back through
 * their return values and reference arguments. CInvCodeEditDlg is a base whose steps depend on
 * each other: the constructor makes the level and name edits, NewCodeGrid places them and makes
 * the prefix label, and BuildLayout makes the attribute rows. StartEditing writes into all of
 * these, so it has to come after them.
 */
#include "generator/InvDlgHelpers.h"

#include "data/NumberText.h"
#include "data/VkData.h"
#include "generator/FrdDlg.h"
#include "generator/InvData.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"
#include "ui/VkListWindow.h"

#include <QComboBox>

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
                // Ownership passes to the caller only once CH and the given tables are found;
                // until then `opened` is untouched, and a rejected database is closed when `db`
                // goes out of scope.
                opened = std::move(db);
                return opened.get();
            }
        } catch (const JetError& error) {
            // A source file another operator holds is busy, not unusable: it goes to the paste
            // command's 重试.
            PassOnBusyFile(error);
        }
    }
    // A missing file, another extension, a missing table and an error that PassOnBusyFile lets
    // through all end here.
    VkMessageBox(QStringLiteral("打开源数据库：") + path + QStringLiteral(" 失败！"), MB_OK | MB_ICONWARNING, QString(),
                 parent);
    return nullptr;
}

void FillMonthCombo(QComboBox* combo)
{
    static const char16_t* const names[] = {u"一  月", u"二  月", u"三  月", u"四  月", u"五  月", u"六  月",
                                            u"七  月", u"八  月", u"九  月", u"十  月", u"十一月", u"十二月"};
    combo->clear();
    combo->addItem(QString());
    for (const char16_t* name : names)
        combo->addItem(QString::fromUtf16(name));
    // The list drops below the box with all thirteen items in view: laid over the box at the
    // chosen month, December's list ran off the top of the screen with January out of sight.
    // A dropped list's rows get no padding of their own, so they are given room to read.
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"
                                        " QComboBox QAbstractItemView::item { min-height: 1.6em; padding-left: 4px; }"));
    combo->setMaxVisibleItems(combo->count());
}

int MonthIndexOf(const QString& text)
{
    // "07" gives 7; "13" gives 0, which is also the index of the combo's empty item, so a bad
    // filter text shows as no month.
    const int month = ScanDecimalInt(text);
    return month >= 1 && month <= 12 ? month : 0;
}

QString MonthTextOf(int month)
{
    return month > 0 ? QString::number(month).rightJustified(2, u'0') : QString();
}

void FillOperatorCombo(QComboBox* combo, const QString& code, JetDb& db)
{
    combo->clear();
    combo->addItem(QString());
    CVkStringTripleArray operators;
    InvReadOperators(operators, db);
    for (const CVkStringTriple& opr : operators)
        combo->addItem(opr.s1 + u'_' + opr.s2);
    int selected = 0;
    // Every text starts with an empty string, so without this test an empty code would select the
    // first operator instead of the empty item.
    if (!code.isEmpty())
        for (int i = 1; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(code)) {
                selected = i;
                break;
            }
    combo->setCurrentIndex(selected);
}

QString ComboOperatorCode(const QComboBox* combo)
{
    // Relies on three-character operator numbers: "102_name" gives "102", and the empty item gives
    // an empty code.
    return combo->currentText().left(3);
}

QString PartnerCondition(const QString& code)
{
    // The code is made literal before "-*" is added, so only that last star is a wildcard. The
    // hyphen keeps neighbours out: "01" matches "01" and "01-02" but not "011".
    return QStringLiteral(" And (FNo=") + JetQuote(code) + QStringLiteral(" Or FNO Like ")
        + JetQuote(JetLikeLiteral(code) + QStringLiteral("-*")) + u')';
}

QString PartnerDisplay(int type, const QString& code, JetDb& db)
{
    if (code.isEmpty())
        return QString();
    CFrd partner(type, code);
    if (!partner.Find(db, VK_FIND_SELF, false))
        return QString();
    return code + u' ' + partner.Name();
}

bool BrowsePartner(int type, QString& code, QString& display, JetDb& db, QWidget* parent)
{
    // "01-02-03" opens the browser at "01-02"; a code without a hyphen opens it at the top, with
    // an empty class.
    const int cut = int(code.lastIndexOf(u'-'));
    CFrdDlg browser(db, 3, type, cut < 0 ? QString() : code.left(cut), parent);
    // Cancelling and choosing the same code again both leave `code` and `display` as they were.
    if (browser.DoModal() != IDOK || browser.m_strLevelCode == code)
        return false;
    code = browser.m_strLevelCode;
    display = PartnerDisplay(type, code, db);
    if (display.isEmpty())
        code.clear();
    return true;
}

void AppendRefused(QString& text, int position, int done, const QString& number)
{
    // With all rows selected, position less done is the count of rows refused before this one: at
    // position 9 with 2 done it is 7, so the eighth refused number starts a new line.
    if ((position - done) % 7 == 0)
        text += QStringLiteral("\n\t");
    text += QStringLiteral("  ") + number;
}

QString PickedNumbers(const VkListWindow& list, int voucherColumn)
{
    QString picked;
    for (int row : list.GetSelectedItems())
        if (voucherColumn < 0 || list.GetItemText(row, voucherColumn).isEmpty())
            picked += list.GetItemText(row, 0);
    return picked;
}

bool CheckDeletable(CVkData& record, JetDb& db, QWidget* parent)
{
    QString message;
    // Only a positive answer permits the deletion; zero and negative ones show the message.
    if (record.CheckDelete(db, message) > 0)
        return true;
    VkMessageBox(message, MB_OK | MB_ICONEXCLAMATION, QString(), parent);
    return false;
}

CInvCodeEditDlg::CInvCodeEditDlg(std::uint32_t templateId, QWidget* parent) : CVkPosDlg(templateId, parent)
{
    m_pLevel = new CVkEdit(this);
    SetControlId(m_pLevel, 1001);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, 1003);
}

bool CInvCodeEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strLevel = m_pLevel->text();
        m_strName = m_pName->text();
        // The list is brought to ten entries first, because the loop assigns by index.
        m_attributes.resize(10);
        for (int i = 0; i < 10; ++i)
            m_attributes[i] = m_attributeEdits[i]->text();
    } else {
        m_pLevel->setText(m_strLevel);
        m_pName->setText(m_strName);
        // value() gives an empty text past the end, so a record with fewer than ten attributes
        // clears the remaining edits.
        for (int i = 0; i < 10; ++i)
            m_attributeEdits[i]->setText(m_attributes.value(i));
    }
    return true;
}

QGridLayout* CInvCodeEditDlg::NewCodeGrid(int prefixId)
{
    m_pPrefix = new QLabel(this);
    SetControlId(m_pPrefix, prefixId);
    m_pPrefix->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("代码:"), this), 0, 0);
    grid->addWidget(m_pPrefix, 0, 1);
    grid->addWidget(m_pLevel, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("名称:"), this), 0, 3);
    grid->addWidget(m_pName, 0, 4);
    return grid;
}

void CInvCodeEditDlg::StartEditing(const QString& parent, const QString& code, bool isNew, CVkData& parentRecord,
                                   CVkData& record, const QStringList& captions, JetDb& db)
{
    if (!code.isEmpty())
        record.Find(db, VK_FIND_SELF, false);
    m_strPrefix = parent.isEmpty() ? QString() : parent + u'-';
    if (isNew) {
        // Parent "01-02" gives the prefix "01-02-" of 6 characters, which leaves 8 for the level.
        m_nMaxLevel = 14 - int(m_strPrefix.size());
        m_strLevel = parentRecord.GetNextCode(db).mid(m_strPrefix.size()).right(m_nMaxLevel);
    } else {
        m_strLevel = code.mid(m_strPrefix.size());
        // The level may grow only as far as the longest code below it allows: a level of 2
        // characters with a longest code of 10 gives 2 - 10 + 14 = 6. The record must have been
        // read above for this.
        m_nMaxLevel = int(m_strLevel.size()) - record.GetMaxCodeLength(db) + 14;
    }
    m_pPrefix->setText(m_strPrefix);
    ShowAttributeRows(captions);
}

void CInvCodeEditDlg::BuildLayout(QGridLayout* grid, int firstRow)
{
    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(this);
        SetControlId(label, 1004 + i);
        auto* edit = new CVkEdit(this);
        SetControlId(edit, 1014 + i);
        grid->addWidget(label, firstRow + i / 2, (i % 2) * 3);
        // The left edit spans columns 1 and 2 and the right one takes column 4, which lines the
        // rows up with the five columns of NewCodeGrid.
        grid->addWidget(edit, firstRow + i / 2, (i % 2) * 3 + 1, 1, 2 - i % 2);
        m_attributeLabels << label;
        m_attributeEdits << edit;
    }
    LayOutAboveConfirmCancel(grid);
}

void CInvCodeEditDlg::ShowAttributeRows(const QStringList& captions)
{
    const int n = std::min(int(captions.size()), 10);
    // All ten rows are set even when hidden, since DoDataExchange reads and writes every one of
    // them; captions after the tenth are ignored.
    for (int i = 0; i < 10; ++i) {
        m_attributeLabels[i]->setText(captions.value(i));
        m_attributeLabels[i]->setVisible(i < n);
        m_attributeEdits[i]->setVisible(i < n);
        m_attributeEdits[i]->setEnabled(i < n);
        m_attributeEdits[i]->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
        m_attributeEdits[i]->setMaxLength(50);
    }
}
