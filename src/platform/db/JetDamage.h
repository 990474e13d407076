#pragma once

class JetError;

// Whether the engine found the file's own pages broken: a damaged database, as opposed to a
// file that is no database at all, one that is busy or one that cannot be read.
bool IsDamagedDatabase(const JetError& error);
