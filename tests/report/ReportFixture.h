#pragma once

#include "formula/CaculateChild.h"
#include "report/BbCalc.h"
#include "report/BbDataType.h"
#include "report/VkbbData.h"
#include "voucher/VoucherTestSupport.h"

// A year file 2007 made by the program (every module's tables, the report module answering
// formula functions), helpers for a report model and for evaluation.
class ReportTest : public VoucherTest {
protected:
    QString yearFile() { return db().GetName(); }

    // Lines of voucher 01/0001 on subject 1001, one transaction: 700 of them make a cross join
    // of three copies ("Select Count(*) From P0 a, P0 b, P0 c") run for many seconds.
    void addJanuaryLines(int count)
    {
        JetTransaction transaction(db());
        for (int i = 0; i < count; ++i)
            exec(QStringLiteral("Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                                "Values('20070115','0001',?,'x','1001',1,1,0,'0','01','201','0','0')"),
                 {std::int64_t(i + 1)});
        transaction.commit();
    }

    // A report of columns x rows whose cells get `layer` from the texts, row by row.
    static CVkbbData Model(int columns, int rows, const QStringList& texts, int layer)
    {
        CVkbbData model;
        model.SetGridSize(columns, rows);
        for (auto& format : model.arNumFmt)
            format = {0, 2};
        for (int i = 0; i < texts.size() && i < model.arCell.size(); ++i)
            CVkbbData::SetCellLayer(model.arCell[i], texts[i], layer);
        CBbDataType().GetTemplateVariables(model.varTab);
        return model;
    }

    // The result of a formula, or "error CODE" after a failure.
    static QString Eval(CCaculateChild& e, const QString& formula, int* type = nullptr)
    {
        QString result;
        int t = 0;
        if (!e.Evaluate(result, t, formula))
            return QStringLiteral("error %1").arg(e.m_nError);
        if (type)
            *type = t;
        return result;
    }
};
