// The browser build's page: a page can be closed or reloaded while the game waits between two
// frames, and the game never gets control back to save as a quit would.
#pragma once

// Runs save when the page goes away (its beforeunload, which SDL reports as the application
// terminating; its pagehide; or when it is hidden, where a phone may end it without a word),
// while the page can still store files.
void save_when_page_closes(void (*save)());
