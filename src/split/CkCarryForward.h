#pragma once

#include "ledger/ZwCarryForward.h"

class JetDb;
class QWidget;

// Year-end carry-forward of the split accounts from the earlier year (source, only read)
// into the new one (target, the open year file). The caller holds the transaction of the
// item; engine errors reach it. progress (may be null) shows what is being carried.

// The project subjects, when the project part of the two code structures agrees: a row
// copy while the target has no split line, else inserts that leave existing codes alone.
void CarryForwardProjects(JetDb& source, JetDb& target, QWidget* progress);
// The units, when the whole code structures agree; likewise.
void CarryForwardUnits(JetDb& source, JetDb& target, QWidget* progress);
// The closing balance of every subject, projects, unit and origin (own or reported in)
// becomes one "上年结转" opening split line of the target, every such line an earlier carry
// wrote removed first; then the ledger opening line of
// each split subject is rebuilt from its own opening split lines. A group whose subject,
// projects or unit the target lacks (or whose subject is no lowest-level split subject
// there) is appended to skipped, its code written "subject\project\project\unit", and its
// subject keeps the ledger opening line it has. The opening date is the target's start of
// month 1, else the source's, else January 1 of fallbackYear.
// The split balances (as CarryForwardCk groups them) the target cannot take; only reads.
QList<ZwSkippedBalance> SplitBalancesLeftOut(JetDb& source, JetDb& target);
void CarryForwardCk(JetDb& source, JetDb& target, QWidget* progress, int fallbackYear,
                    QList<ZwSkippedBalance>* skipped = nullptr);
