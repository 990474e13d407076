/*
 * Asks for the number and names of a report table and its sub-table, in five modes: 0 saves a
 * parent, 1 adds parent and sub-table, 2 adds a sub-table, 3 changes a parent, 4 changes a
 * sub-table. OnInitDialog proposes free numbers and names from bbInfo7, DoDataExchange moves them
 * to and from the six edits, and ValidateInput checks them. Modes 3 and 4 also update the database
 * during validation, using the key kept in m_given to find the old record.
 */
#include "report/VkbbSaveDlg.h"

#include "data/CodeText.h"
#include "data/TextUtil.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::int32_t ScalarLong(JetDb& db, const QString& sql, const JetValues& values)
{
    JetRecordset rs = db.OpenRecordset(sql, values);
    return rs.isEOF() ? 0 : rs.getLong(0);
}

QString ScalarText(JetDb& db, const QString& sql, const JetValues& values)
{
    JetRecordset rs = db.OpenRecordset(sql, values);
    return rs.isEOF() ? QString() : rs.getText(0).trimmed();
}

// "sSubNo Like 's\*' And sSubNo not Like 's\*\*'": the direct children of sub-table s.
QString DirectChildren(const QString& s)
{
    const QString literal = JetEscape(JetLikeLiteral(s));
    // For s = 1\2 the first pattern matches 1\2\3 and 1\2\3\1, and the second removes the deeper
    // 1\2\3\1.
    return QStringLiteral("sSubNo Like '%1\\*' And sSubNo not Like '%1\\*\\*'").arg(literal);
}

// The leading decimal integer of a text, 0 when it does not start with one.
std::int32_t LeadingInt(const QString& text)
{
    // Nine digits at most, so toInt cannot overflow: 999999999 still fits 32 bits. "12ab" gives
    // 12, "ab12" and an empty text give 0.
    qsizetype end = 0;
    while (end < text.size() && text[end].isDigit() && end < 9)
        ++end;
    return end ? text.left(end).toInt() : 0;
}

}  // namespace

CVkbbSaveDlg::CVkbbSaveDlg(int mode, std::int32_t number, const QString& subNumber, JetDb& db, QWidget* parent)
    : CVkDlg(832, parent), m_nMode(mode), m_db(db)
{
    // Keeps the key the dialog was opened with. The operator may change the number in the edits,
    // and ValidateInput still needs the old one.
    m_given.nNo = number;
    m_given.sSubNo = subNumber;
    static const char16_t* const captions[] = {u"保存母表", u"新增母、子表", u"新增子表", u"修改母表", u"修改子表"};
    setWindowTitle(QString::fromUtf16(captions[qBound(0, mode, 4)]));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const struct {
        const char16_t* label;
        int id;
        const char16_t* type;
        int limit;
    } fields[] = {
        {u"&1.表    号：", 1045, u"STRING DIGIT", 4},
        {u"&2.表    名：", 1046, u"MDBSTRING", 60},
        {u"&3.上报表号：", 1047, u"MDBSTRING", 20},
        {u"&A.表    号：", 1048, u"STRING 0123456789\\", 15},
        {u"&B.表    名：", 1049, u"MDBSTRING", 60},
        {u"&C.上报表号：", 1050, u"STRING 0123456789\\", 15},
    };
    // Fields 0 to 2 fill the left label and edit columns, 3 to 5 the right ones: i = 4 lands in
    // row 1, columns 2 and 3. This order is the one DoDataExchange and the focus targets in
    // ValidateInput rely on.
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromUtf16(fields[i].label), this);
        m_pEdits[i] = new CVkEdit(this);
        SetControlId(m_pEdits[i], fields[i].id);
        m_pEdits[i]->SetInputType(QString::fromUtf16(fields[i].type), fields[i].limit);
        m_pEdits[i]->setMaxLength(fields[i].limit);
        label->setBuddy(m_pEdits[i]);
        grid->addWidget(label, i % 3, (i / 3) * 2);
        grid->addWidget(m_pEdits[i], i % 3, (i / 3) * 2 + 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    layout->addLayout(buttons);
}

bool CVkbbSaveDlg::OnInitDialog()
{
    m_strNumber = QString::number(m_given.nNo);
    // Proposes the highest number in use plus one, or 1 for an empty table. The iif avoids the
    // Null that max gives over no rows.
    if (m_nMode == 0 || m_nMode == 1)
        m_strNumber = QString::number(
            ScalarLong(m_db, QStringLiteral("Select 1+iif(Count(*)>0,max(nNo),0) From bbInfo7"), {}));
    const std::int32_t number = LeadingInt(m_strNumber);
    if (m_nMode == 1 || m_nMode == 2) {
        m_sub.sNa = QStringLiteral("月");
        const QString& s = m_given.sSubNo;
        if (s.isEmpty()) {
            // Top-level sub-tables are those whose number is not empty and has no backslash, so
            // with 1, 2 and 2\5 present the proposal is 3.
            const std::int32_t n = ScalarLong(
                m_db,
                QStringLiteral("Select 1+iif(Count(*)>0,max(val(sSubNo)),0) From bbInfo7 Where nNo=? And "
                               "sSubNo<>'' And sSubNo not Like '*\\*'"),
                {std::int64_t(number)});
            m_sub.sSubNo = QString::number(n);
        } else {
            // Mid counts from 1, so size + 2 skips the parent's number and its backslash. With s =
            // 1\2 and an existing 1\2\7, it starts at character 5, reads 7 and proposes 1\2\8.
            const std::int32_t n = ScalarLong(
                m_db,
                QStringLiteral("Select 1+iif(Count(*)>0,max(val(Mid(sSubNo,%1,15))),0) From bbInfo7 Where nNo=? "
                               "And %2")
                    .arg(s.size() + 2)
                    .arg(DirectChildren(s)),
                {std::int64_t(number)});
            m_sub.sSubNo = s + u'\\' + QString::number(n);
        }
    }
    if (m_nMode == 2) {
        const QString& s = m_given.sSubNo;
        // Takes over the name of a sibling, the greatest in text order, so that new sub-tables
        // continue the naming already used; without one the default set above stays.
        const QString name =
            s.isEmpty() ? ScalarText(m_db,
                                     QStringLiteral("Select iif(Count(*)>0,max(sNa),'') From bbInfo7 Where nNo=? And "
                                                    "sSubNo<>'' And sSubNo not Like '*\\*'"),
                                     {std::int64_t(number)})
                        : ScalarText(m_db,
                                     QStringLiteral("Select iif(Count(*)>0,max(sNa),'') From bbInfo7 Where nNo=? And "
                                                    "%1").arg(DirectChildren(s)),
                                     {std::int64_t(number)});
        if (!name.isEmpty())
            m_sub.sNa = name;
    }
    m_parent.Load(m_given.nNo, QString(), m_db);
    // Set after Load so that the proposed number stands in modes 0 and 1, where it differs from
    // the one loaded.
    m_parent.nNo = number;
    if (m_nMode == 4)
        m_sub.Load(m_given.nNo, m_given.sSubNo, m_db);
    // Only mode 1 leaves both halves open. Modes 2 and 4 lock the parent's fields, modes 0 and 3
    // those of the sub-table.
    const bool parentOff = m_nMode == 2 || m_nMode == 4;
    const bool subOff = m_nMode == 0 || m_nMode == 3;
    for (int i = 0; i < 3; ++i) {
        m_pEdits[i]->setEnabled(!parentOff);
        m_pEdits[i + 3]->setEnabled(!subOff);
    }
    return CVkDlg::OnInitDialog();
}

bool CVkbbSaveDlg::DoDataExchange(bool saveAndValidate)
{
    // One table serves both directions; entry i belongs to m_pEdits[i], so its order must follow
    // the fields built in the constructor.
    QString* const bound[] = {&m_strNumber, &m_parent.sNa, &m_parent.srptNo, &m_sub.sSubNo, &m_sub.sNa, &m_sub.srptNo};
    for (int i = 0; i < 6; ++i) {
        if (saveAndValidate)
            *bound[i] = m_pEdits[i]->text();
        else
            m_pEdits[i]->setText(*bound[i]);
    }
    return true;
}

// Returns false in every case, so a check can show its message, set the focus and leave in one
// return statement.
bool CVkbbSaveDlg::Refuse(const QString& message, CVkEdit* focus)
{
    VkMessageBox(message, MB_OK | MB_ICONERROR, QString(), this);
    focus->setFocus();
    return false;
}

bool CVkbbSaveDlg::ValidateInput()
{
    const std::int32_t number = LeadingInt(m_strNumber.trimmed());
    m_parent.nNo = number;
    m_sub.nNo = number;
    if (m_nMode == 0 || m_nMode == 1 || m_nMode == 3) {
        if (m_strNumber.trimmed().isEmpty())
            return Refuse(QStringLiteral("母表号不能为空！"), m_pEdits[0]);
        if (number <= 0)
            return Refuse(QStringLiteral("母表号应为大于 0 的数！"), m_pEdits[0]);
        if (m_parent.sNa.trimmed().isEmpty())
            return Refuse(QStringLiteral("母表名不能为空！"), m_pEdits[1]);
    }
    if (m_nMode == 1 || m_nMode == 2 || m_nMode == 4) {
        const QString& s = m_sub.sSubNo;
        if (s.isEmpty())
            return Refuse(QStringLiteral("子表号不能为空！"), m_pEdits[3]);
        // The second test refuses a level that is exactly 0, as in 1\0\2, while 10 passes it
        // because whole levels are compared.
        if (!IsValidLevelText(s, -1, u'\\') || s.split(u'\\').contains(QStringLiteral("0")))
            return Refuse(QStringLiteral("子表号不正确！"), m_pEdits[3]);
        // Only a nested number needs a parent: 1\2\5 asks for an existing 1\2 under the same table
        // number, while a plain 3 skips the query.
        if (s.contains(u'\\')
            && ScalarLong(m_db, QStringLiteral("Select Count(*) From bbInfo7 Where nNo=? And sSubNo=?"),
                          {std::int64_t(number), TextBeforeLastChar(s, u'\\')})
                   < 1)
            return Refuse(QStringLiteral("该子表无父级！"), m_pEdits[3]);
    }
    if (m_nMode == 3) {
        const CBbInfo7 old(m_given.nNo, QString(), QString(), QString());
        // Works on a copy with an empty sub-number, which marks the parent's own record, so
        // m_parent keeps what the operator entered. The result of Update decides whether
        // validation passes.
        CBbInfo7 changed = m_parent;
        changed.sSubNo.clear();
        return changed.Update(old, m_db, this);
    }
    if (m_nMode == 4) {
        const CBbInfo7 old(m_given.nNo, m_given.sSubNo, QString(), QString());
        return m_sub.Update(old, m_db, this);
    }
    // Modes 0 to 2 write nothing here; the checked values stay in m_parent and m_sub.
    return true;
}
