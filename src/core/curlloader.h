#pragma once

// libcurl is loaded when the first transfer starts, not when the program
// starts: with the TLS, Kerberos, LDAP and SSH libraries below it, it is the
// largest part of what the dynamic loader would load and initialise before the
// first picture. The downloads' own calls to libcurl's functions
// (curl_easy_init, curl_multi_poll, ...) go to stand-ins that load the library
// on their first call, on the worker thread that makes it, and then call into
// it; loading also runs libcurl's global set-up, so the downloads do not.
// Where it cannot be loaded the handles are null and every transfer ends as
// one whose client could not be set up.
//
// The file loaded is libcurl's run-time name as the build found it
// (ZIRKO_LIBCURL_SONAME, e.g. "libcurl.so.4").
namespace LibCurl {

// Loads and sets up libcurl now, on the calling thread, if that is not done
// yet; whether it is there. Any thread; a second caller waits for the first.
bool load();

// For tests: from now on the stand-in of curl_easy_setopt answers
// CURLE_UNKNOWN_OPTION for option (a CURLoption; 0 for none), as an older
// libcurl that lacks it does. Any thread.
void refuseOptionForTests(int option);

} // namespace LibCurl
