#pragma once

// The voucher document as the voucher window drives it, for tests that save and reopen
// vouchers: a new one ready for input, a stored one opened by its key, a header note.
#include "ui/VkDlg.h"
#include "voucher/ZwAutDirDlg.h"
#include "voucher/ZwCerDoc.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

template <class Doc = CVkzwpzDoc>
std::unique_ptr<Doc> NewVoucherDoc()
{
    auto doc = std::make_unique<Doc>();
    doc->m_nFlag = 100;
    doc->m_nModule = 1;
    doc->InitDocument();
    if (!doc->QueryBeforeLoad(false))
        return nullptr;
    doc->BuildGrid();
    doc->m_bOpen = 0;
    doc->OnNewFrame();
    return doc;
}

// key: "TT_CER".
template <class Doc = CVkzwpzDoc>
std::unique_ptr<Doc> OpenVoucherDoc(const QString& key)
{
    auto doc = std::make_unique<Doc>();
    doc->m_nFlag = 100;
    doc->m_nModule = 1;
    doc->InitDocument();
    if (!doc->OpenWithParams({key}))
        return nullptr;
    doc->BuildGrid();
    doc->m_bOpen = 1;
    doc->OnOpenFrame();
    return doc;
}

// The text of the header note of that name ("制证月", "凭证号" ...).
inline QString& VoucherNote(CVkzwpzDoc& doc, const QString& name)
{
    for (int r = 0; r < doc.m_headFields.size(); ++r)
        for (int p = 0; p < doc.m_headFields[r].size(); ++p)
            if (doc.m_template.m_headNotes[doc.m_headFields[r][p]].sNote == name)
                return doc.m_headTexts[r][p];
    static QString none;
    ADD_FAILURE() << "no note " << name.toStdString();
    return none;
}

// One typed row of the voucher grid.
struct VoucherRow {
    const char16_t* summary;
    const char* subject;
    const char* debit;
    const char* credit;
    const char* quantity = "";
};

// The grid's rows replaced by the typed ones.
inline void SetVoucherRows(CVkzwpzDoc& doc, std::initializer_list<VoucherRow> rows)
{
    doc.m_rows.clear();
    doc.m_rowStates.clear();
    for (const VoucherRow& r : rows) {
        doc.AppendEmptyRow();
        const int i = doc.GetRowCount() - 1;
        doc.SetRowCell(i, VC_SUMMARY, QString::fromUtf16(r.summary));
        doc.SetRowCell(i, VC_SUBJECT, QString::fromLatin1(r.subject));
        doc.SetRowCell(i, VC_DEBIT, QString::fromLatin1(r.debit));
        doc.SetRowCell(i, VC_CREDIT, QString::fromLatin1(r.credit));
        doc.SetRowCell(i, VC_QUANTITY, QString::fromLatin1(r.quantity));
    }
}

// The answers 分录模板... is given: the picker's template in list row `row` chosen, then its
// run confirmed (every line at once, and the confirmation where the run asks for one).
inline void ScriptTemplateRun(VkModalScript& script, int row)
{
    script
        .then([row](CVkDlg& picker) {
            static_cast<CZwAutDirDlg&>(picker).GetTemplateList()->SelectOnly(row);
            picker.SendCommand(IDOK);
        })
        .then([](CVkDlg& run) {
            run.SendCommand(IDOK);
            if (run.isVisible())
                run.SendCommand(IDOK);
        });
}

inline void ScriptFirstTemplateRun(VkModalScript& script)
{
    ScriptTemplateRun(script, 0);
}
