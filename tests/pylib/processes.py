# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Starting, watching and ending the programs the X11 harness and the start-up
bench run: servers and compositors in process groups of their own, ended
politely and then firmly; a program's CPU time, to tell when it is idle."""

import ctypes
import os
import signal
import subprocess
import time

import psutil

PR_SET_PDEATHSIG = 1


def start_group(argv, **popen):
    """Starts argv in a process group of its own, to be ended with all it
    starts (stop(..., group=True)). It gets SIGTERM should this process end
    without ending it (killed at CTest's time-out), so that no server or
    compositor outlives the test."""
    return subprocess.Popen(argv, preexec_fn=_own_group_ending_with_parent, **popen)


def _own_group_ending_with_parent():
    # In the child, before exec.
    os.setsid()
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def stop(process, group=False, timeout=5):
    """Ends a process politely, then firmly after timeout seconds, and closes
    its output. group: with the process group it leads (a program started in
    a session of its own, with what it started), which may outlive its leader
    by a moment; what is left of it after another timeout is killed."""
    if group:
        def send(number):
            try:
                os.killpg(process.pid, number)
            except ProcessLookupError:
                pass
    else:
        send = process.send_signal  # nothing once the process has been waited for
    # A group is signalled even when its leader has ended: its members may not have.
    if group or process.poll() is None:
        send(signal.SIGTERM)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            send(signal.SIGKILL)
            process.wait()
    if group and not _wait_group_gone(process.pid, timeout):
        send(signal.SIGKILL)
    for stream in (process.stdout, process.stderr):
        if stream:
            stream.close()


def _wait_group_gone(leader, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            os.killpg(leader, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.05)
    return False


def group_of(pid):
    """The process group of a process; None once it is gone."""
    try:
        return os.getpgid(pid)
    except ProcessLookupError:
        return None


def alive(pid):
    """Whether a process with this id runs (a process of another user too)."""
    return psutil.pid_exists(pid)


def cpu_time(pid):
    """The process's CPU time, user and system, in seconds; None once it is gone."""
    try:
        times = psutil.Process(pid).cpu_times()
    except psutil.NoSuchProcess:
        return None
    return times.user + times.system


def wait_idle(process, settle_ms, idle_ms, timeout_s):
    """Waits until the program's CPU time has not grown for idle_ms, no sooner than settle_ms from
    now; False when it is still busy at the timeout or has exited."""
    start = time.monotonic()
    settle_until = start + settle_ms / 1000
    used, since = cpu_time(process.pid), start
    while time.monotonic() < start + timeout_s:
        time.sleep(0.01)
        if process.poll() is not None:
            return False
        current, now = cpu_time(process.pid), time.monotonic()
        if current != used:
            used, since = current, now
        elif now >= settle_until and now - since >= idle_ms / 1000:
            return True
    return False
