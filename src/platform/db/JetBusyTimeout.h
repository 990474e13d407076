#pragma once

// The milliseconds a database opened now waits for another connection's lock (see
// JetDb::SetDefaultBusyTimeout), for callers that wait in shorter steps of their own.
int JetDefaultBusyTimeout();
