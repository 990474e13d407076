#pragma once

// Makes the icon themes of the system reachable, with Adwaita as the fallback theme. The style
// draws a message box's icon from the theme once one is set and from its own pictures before:
// every box, tool bar and dialog asks for the theme through here first, so that one kind of
// box always shows one icon, whichever window came first.
void InstallIconTheme();
