/* Starts a program many times, one after another, and prints the seconds
   it took in all, so that Python's own cost of starting a process does not
   blur the start-up of the programs measured.

       spawn_many <runs> <stdout file> <program> [argument...]

   Each run's standard output is the file, created or emptied for that run,
   as a shell's > would do. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: spawn_many runs stdout program [arg...]\n");
        return 2;
    }
    long runs = strtol(argv[1], NULL, 10);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, argv[2],
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (long i = 0; i < runs; ++i) {
        pid_t pid;
        int status;
        if (posix_spawn(&pid, argv[3], &actions, NULL, argv + 3, environ) !=
                0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            fprintf(stderr, "spawn_many: %s failed\n", argv[3]);
            return 1;
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%.6f\n", (double)(end.tv_sec - start.tv_sec) +
                         (double)(end.tv_nsec - start.tv_nsec) * 1e-9);
    return 0;
}
