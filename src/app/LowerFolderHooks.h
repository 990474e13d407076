#pragma once

// Installs what the folders below the application ask of it and cannot reach themselves:
// the calculator's evaluator, row icons, the printer of the print jobs and the formula
// host. Each goes to the application of the moment (GetVkApp), so it stays valid when an
// application goes and another comes (tests make several).
void InstallLowerFolderHooks();
