// The notice the module gives the host before every copy to the clipboard.
#pragma once

// Tells the host's copy service (BeforeCopy with 0), when there is one.
void NotifyHostOfCopy();
