#pragma once

#include <QString>

class JetDb;

// Turning a ledger subject's ordinary sub-subjects into project subjects (PRG) or units
// (CKDW) with all their voucher lines, and one split dimension back into sub-subjects.
//
// Each routine forms and checks every new code before its first write and runs all its
// statements in one transaction: a refusal shows its message (error icon) and an engine
// error its description, and both leave SUBT, P0, PM, PRG and CKDW as they were. Success
// ends with "数据转换完毕！". The ledger's lines keep their totals per voucher and side,
// quantities included. True on success.
bool ConvertSubSubjectsToProjects(const QString& code, int category, JetDb& db);
bool ConvertSubSubjectsToUnits(const QString& code, JetDb& db);
// kind 0 the first project, 1 the second, 2 the unit.
bool RevertSplitToSubSubjects(const QString& code, int kind, JetDb& db);

// The code mappings between a sub-subject of `parent` and a project code of `category` (its
// digit, then each field written to its level's length) or a unit code (the last field
// written to the unit code length). They replace `code` in place; the two project mappings
// show their message on failure, the unit mappings leave the message to the caller.
bool SubjectCodeToProjectCode(QString& code, const QString& parent, int category);
bool ProjectCodeToSubjectCode(QString& code, const QString& parent, int category);
bool SubjectCodeToUnitCode(QString& code);
bool UnitCodeToSubjectCode(QString& code, const QString& parent);
