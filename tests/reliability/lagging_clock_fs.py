"""A pass-through file system whose clock lags two minutes behind the system's.

    /usr/bin/python3 lagging_clock_fs.py BACKING MOUNTPOINT

Mounts BACKING at MOUNTPOINT and serves it in the foreground until killed or
unmounted. Every time it reports (access, change, modification) is 120 s
earlier than the one BACKING holds, and a time set through it is stored 120 s
later, so that it reads back as it was set: a file system whose own clock is
behind. Needs Debian's python3-fusepy (the module "fusepy") and /dev/fuse.
"""
import os
import sys
import time

from fusepy import FUSE, Operations

LAG_NS = 120 * 10**9
# What the kernel sends for "now" and "leave it" in a time set through
# utimensat, as fusepy passes them on in nanoseconds (tv_sec is 0 then).
UTIME_NOW = (1 << 30) - 1
UTIME_OMIT = (1 << 30) - 2
STAT_FIELDS = ('st_mode', 'st_ino', 'st_nlink', 'st_uid', 'st_gid', 'st_size', 'st_blocks', 'st_blksize',
               'st_rdev')
STATVFS_FIELDS = ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree', 'f_files', 'f_flag',
                  'f_frsize', 'f_namemax')


class LaggingClock(Operations):
    use_ns = True

    def __init__(self, backing):
        self.backing = backing

    def _full(self, path):
        return os.path.join(self.backing, path.lstrip('/'))

    def getattr(self, path, fi=None):
        st = os.fstat(fi.fh) if fi else os.lstat(self._full(path))
        attrs = {field: getattr(st, field) for field in STAT_FIELDS}
        for field in ('st_atime', 'st_mtime', 'st_ctime'):
            attrs[field] = getattr(st, field + '_ns') - LAG_NS
        return attrs

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def mknod(self, path, mode, dev):
        os.mknod(self._full(path), mode, dev)

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def unlink(self, path):
        os.unlink(self._full(path))

    def symlink(self, target, source):
        os.symlink(source, self._full(target))

    def link(self, target, source):
        os.link(self._full(source), self._full(target))

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._full(path), uid, gid)

    def truncate(self, path, length, fi=None):
        if fi:
            os.ftruncate(fi.fh, length)
        else:
            os.truncate(self._full(path), length)

    def utimens(self, path, times=None):
        full = self._full(path)
        if times is None:
            os.utime(full, follow_symlinks=False)
            return
        now = time.time_ns()
        st = os.lstat(full)
        kept = (st.st_atime_ns, st.st_mtime_ns)
        stored = []
        for given, old in zip(times, kept):
            stored.append(now if given == UTIME_NOW else old if given == UTIME_OMIT else given + LAG_NS)
        os.utime(full, ns=tuple(stored), follow_symlinks=False)

    def open(self, path, fi):
        fi.fh = os.open(self._full(path), fi.flags)
        return 0

    def create(self, path, mode, fi):
        fi.fh = os.open(self._full(path), fi.flags | os.O_CREAT, mode)
        return 0

    def read(self, path, size, offset, fi):
        return os.pread(fi.fh, size, offset)

    def write(self, path, data, offset, fi):
        return os.pwrite(fi.fh, data, offset)

    def flush(self, path, fi):
        return 0

    def release(self, path, fi):
        os.close(fi.fh)
        return 0

    def fsync(self, path, datasync, fi):
        (os.fdatasync if datasync else os.fsync)(fi.fh)
        return 0

    def statfs(self, path):
        st = os.statvfs(self._full(path))
        return {field: getattr(st, field) for field in STATVFS_FIELDS}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    backing, mountpoint = sys.argv[1:]
    # Modes arrive with the caller's umask applied; none is applied again here.
    os.umask(0)
    # nonempty: the mount point holds what the backing directory is a copy of.
    FUSE(LaggingClock(backing), mountpoint, foreground=True, raw_fi=True, use_ino=True, nonempty=True,
         attr_timeout=0, entry_timeout=0, negative_timeout=0)


if __name__ == '__main__':
    main()
