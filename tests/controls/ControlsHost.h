// The controls' tests run over a host application object registered for the process (no framework and no
// host window): tests set its main window and settings. The object lives until the program ends.
#pragma once

class HostApplication;

// The registered application object.
HostApplication& TestApplication();
