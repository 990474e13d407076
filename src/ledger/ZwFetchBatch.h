#pragma once

#include "formula/CaculateChild.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <utility>
#include <vector>

class JetDb;

// One sum over posted lines of P0 that a ledger function asks for, in the form the batch
// answers: the lines of the codes (each with the codes below it), in the months of the mode,
// with the line marks, over MY or NU, on one side or signed.
struct CZwFetchRequest {
    QStringList codes;
    // 0 the months listed, without opening lines; 1 before the month, with its opening lines;
    // 2 up to the month.
    int mode = 0;
    QList<std::pair<QString, QString>> months;  // first and last month text of each item
    QString marks;                              // line mark digits; empty for every line
    bool quantity = false;                      // NU, else MY
    int side = 0;                               // 1 F=1 lines, -1 F=-1 lines, 0 F times the value
};

// The ledger's part of a calculation's batch. The run's collecting evaluation notes each
// request with its file and table; at the first request of the calculation proper, one
// grouped pass per file and table reads the posted lines of every code noted (or of the whole
// table when the codes are many) by code, month, direction, mark and opening row, and the
// requests are added up from those groups with the comparisons the queries make. A request
// the pass does not cover, or a file and table with fewer than two requests, is not answered:
// the function runs its own query.
class CZwFetchBatch : public CFetchBatchPart {
public:
    // The ledger's part of the evaluator's batch, made at first use; nullptr without a batch.
    static CZwFetchBatch* Of(CCaculateChild* evaluator);
    // Whether a request of this form can be answered from groups: codes of letters, digits,
    // "-" and "." only (no wildcards, no blanks).
    static bool CanAnswer(const CZwFetchRequest& request);

    void Collect(const JetDb& db, const QString& table, const CZwFetchRequest& request);
    // The sum of the request's lines; false when the caller must run its own query.
    bool Sum(JetDb& db, const QString& table, const CZwFetchRequest& request, double* value);
    // The balances of the lowest-level codes of the request, each on its own lines: the debit
    // ones added (debit), or the credit ones as positive amounts; false as Sum.
    bool SidedSum(JetDb& db, const QString& table, const CZwFetchRequest& request, bool debit, double* total);

    // Whether the file's subject table holds the code (as the column compares it); the table is
    // read once a file.
    bool HasSubject(JetDb& db, const QString& code);

    // Grouped passes run so far, and requests answered from them.
    int PassCount() const { return m_nPasses; }
    int AnswerCount() const { return m_nAnswers; }

private:
    struct Group {
        QByteArray month;  // TT, folded
        QByteArray mark;   // bz, folded
        double f = 0.0;
        int opening = 0;   // 1 CER empty, 0 not empty, 2 Null
        double my = 0.0;
        double nu = 0.0;
    };
    using Lines = std::map<QByteArray, std::vector<Group>>;  // by the folded code
    struct Source {
        QList<QByteArray> codes;  // noted, folded
        int requests = 0;
        bool tried = false;
        bool loaded = false;
        bool whole = false;         // the pass read every code
        QList<QByteArray> covered;  // else the codes it read, with those below them
        Lines lines;
    };

    Source* Loaded(JetDb& db, const QString& table, const CZwFetchRequest& request);
    void Load(JetDb& db, const QString& table, Source& source);
    // The codes of the request's lines, each once.
    std::vector<const std::vector<Group>*> Matching(const Source& source, const CZwFetchRequest& request) const;
    static bool Takes(const Group& group, const CZwFetchRequest& request, const QList<QByteArray>& firsts,
                      const QList<QByteArray>& lasts);

    std::map<QString, Source> m_sources;  // by file path and table
    std::map<QString, std::set<QByteArray>> m_subjects;  // folded codes, by file path
    int m_nPasses = 0;
    int m_nAnswers = 0;
};
