/*
 * Runs a command and prints its peak resident size in KiB on stderr.
 *
 * A child's peak counts the memory of whatever it was before exec, so a
 * large launcher (a Python interpreter, say) hides the figure being
 * measured. This launcher is small and static, so what it adds stays far
 * below what the tool uses.
 */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        fputs("usage: peak_rss command [argument ...]\n", stderr);
        return 2;
    }
    pid_t pid = fork();
    if (pid < 0) {
        return 2;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        return 2;
    }
    fprintf(stderr, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
