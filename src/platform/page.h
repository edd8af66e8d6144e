// The browser build's page: a page can be closed or reloaded while the game waits between two
// frames, and the game never gets control back to save as a quit would.
#pragma once

// Runs save when the page goes away (its beforeunload, which SDL reports as the application
// terminating), while the page can still store files.
void save_when_page_closes(void (*save)());
