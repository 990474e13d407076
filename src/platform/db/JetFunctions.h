#pragma once

struct sqlite3;

// Registers, on one connection, the collation JETTEXT and the Jet functions under their
// jet_ names (see JetFunctions.cpp for the list). Called for every connection the layer
// opens; the translator emits only these names for Jet's functions.
void RegisterJetFunctions(sqlite3* db);
