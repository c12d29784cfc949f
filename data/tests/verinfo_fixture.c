/* A version block in its own section, listing two translations; only the second holds Comments. */
__attribute__((section(".verinfo"), used)) static const char verinfo[] =
    "TALLYX-VERSIONINFO 1\n"
    "\\VarFileInfo\\Translation=0409 04b0 0406 04E4\n"
    "\\StringFileInfo\\040904B0\\FileVersion=9.8.7.6\n"
    "\\StringFileInfo\\040604E4\\FileVersion=1.1.1.1\n"
    "\\StringFileInfo\\040604E4\\Comments=only in the second table\n";

int main(void) { return 0; }
