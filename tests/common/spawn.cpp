/*
 * Starts a program with its own environment, arguments and standard streams, and returns without
 * waiting for it, so the caller has to collect the process by its id. The prefix for running as
 * another user is not applied here: the caller passes its first word as the program and the rest
 * ahead of the other arguments.
 */
#include "common/spawn.h"

#include <fcntl.h>   // O_*
#include <spawn.h>   // posix_spawn
#include <unistd.h>  // geteuid, access

#include <cstring>  // strncmp

extern char** environ;

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& tmpdir, const std::vector<std::string>& variables,
                   const std::string& outPath, const std::string& errPath, int& error) {
    std::vector<std::string> env = {"TMPDIR=" + tmpdir};
    env.insert(env.end(), variables.begin(), variables.end());
    // The inherited TMPDIR is left out so that it cannot stand beside the test's own entry.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) {
            env.push_back(*e);
        }
    }
    std::vector<char*> envp, argv = {const_cast<char*>(program.c_str())};
    // The pointers lead into the strings of `env`, so nothing may be added to it from here until
    // the spawn is done.
    for (std::string& e : env) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // Without O_CREAT a missing `outPath` makes the start fail, and without O_TRUNC a file that is
    // there is not emptied first.
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, and takes `program` as
    // a path, with no search through PATH.
    error = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return error == 0 ? pid : -1;
}

namespace {
const char kSetpriv[] = "/usr/bin/setpriv";  // util-linux, on every Debian system
const char kNobody[] = "65534";
}  // namespace

std::vector<std::string> OrdinaryUserPrefix() {
    if (geteuid() != 0) {
        return {};
    }
    return {kSetpriv, std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody,
            "--clear-groups", "--"};
}

bool CanRunAsOrdinaryUser() {
    return geteuid() != 0 || access(kSetpriv, X_OK) == 0;
}
