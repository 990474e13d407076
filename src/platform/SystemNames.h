#pragma once

#include <QString>

// The names the operation log records for each work task.

// This computer's host name; "" when it cannot be read.
QString GetComputerNameText();
// The login name of the user running the program; "" when it cannot be read.
QString GetUserNameText();
