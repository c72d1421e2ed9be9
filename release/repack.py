#!/usr/bin/env python3
"""Writes an archive whose bytes depend on its contents alone.

    repack.py tgz|zip OUT EPOCH [--files-only] (--from ARCHIVE | --dir DIR TOP)

CPack lays the folders out, but it writes entries in the order the file
system lists them (ext4 and tmpfs differ) and records the builder's user.
This writes the same entries again: sorted by name, owned by 0:0 with no
user or group name, every date set to EPOCH, folders and programs 0755
and every other file 0644, gzip without a name or a time. --dir packs a
folder instead, under the top folder TOP. --files-only leaves the folders'
own entries out, for an archive unpacked into folders the user already
has (~/.local): tar then makes only the folders that are missing, and
leaves the modes and dates of those that are there as they were.
"""
import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries_of_archive(path):
    """(name, data or None for a folder, executable) for every entry."""
    out = []
    if path.endswith('.zip'):
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                name = info.filename.rstrip('/')
                if info.is_dir():
                    out.append((name, None, True))
                else:
                    mode = info.external_attr >> 16
                    out.append((name, archive.read(info), bool(mode & 0o111)))
    else:
        with tarfile.open(path) as archive:
            for member in archive.getmembers():
                name = member.name
                while name.startswith('./'):
                    name = name[2:]
                name = name.strip('/')
                if not name or name == '.':
                    continue
                if member.isdir():
                    out.append((name, None, True))
                elif member.isfile():
                    data = archive.extractfile(member).read()
                    out.append((name, data, bool(member.mode & 0o111)))
                else:
                    sys.exit(f'{path}: {member.name} is neither a file nor a folder')
    return out


def entries_of_folder(folder, top):
    out = [(top, None, True)]
    for here, dirs, files in os.walk(folder):
        relative = os.path.relpath(here, folder)
        prefix = top if relative == '.' else f'{top}/{relative}'
        for name in dirs:
            out.append((f'{prefix}/{name}', None, True))
        for name in files:
            path = os.path.join(here, name)
            if not stat.S_ISREG(os.lstat(path).st_mode):
                sys.exit(f'{path} is not a regular file')
            with open(path, 'rb') as f:
                data = f.read()
            out.append((f'{prefix}/{name}', data, bool(os.stat(path).st_mode & 0o111)))
    return out


def with_parents(entries):
    """Every folder that holds an entry is an entry of its own too, so that
    unpacking makes it with the archive's mode rather than the umask's."""
    names = {name for name, _, _ in entries}
    out = list(entries)
    for name, _, _ in entries:
        parent = os.path.dirname(name)
        while parent and parent not in names:
            names.add(parent)
            out.append((parent, None, True))
            parent = os.path.dirname(parent)
    return sorted(out, key=lambda entry: entry[0].encode())


def write_tgz(out, entries, epoch):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode='w', format=tarfile.PAX_FORMAT) as archive:
        for name, data, executable in entries:
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = ''
            if data is None:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                archive.addfile(info)
            else:
                info.mode = 0o755 if executable else 0o644
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
    with open(out, 'wb') as raw:
        with gzip.GzipFile(filename='', mode='wb', fileobj=raw, compresslevel=9, mtime=0) as packed:
            packed.write(buffer.getvalue())


def write_zip(out, entries, epoch):
    # A zip holds a local time with no zone; the epoch's UTC fields are
    # written so that no builder's zone enters the archive.
    date = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out, 'w') as archive:
        for name, data, executable in entries:
            if data is None:
                info = zipfile.ZipInfo(name + '/', date)
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                info.create_system = 3
                archive.writestr(info, b'')
            else:
                info = zipfile.ZipInfo(name, date)
                mode = 0o755 if executable else 0o644
                info.external_attr = (stat.S_IFREG | mode) << 16
                info.create_system = 3
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data, compresslevel=9)


def main(argv):
    if len(argv) < 5 or argv[1] not in ('tgz', 'zip'):
        sys.exit(__doc__)
    kind, out, epoch = argv[1], argv[2], int(argv[3])
    files_only = argv[4] == '--files-only'
    if files_only:
        argv = argv[:4] + argv[5:]
    if len(argv) == 6 and argv[4] == '--from':
        entries = entries_of_archive(argv[5])
    elif len(argv) == 7 and argv[4] == '--dir':
        entries = entries_of_folder(argv[5], argv[6])
    else:
        sys.exit(__doc__)
    entries = with_parents(entries)
    if files_only:
        entries = [entry for entry in entries if entry[1] is not None]
    (write_tgz if kind == 'tgz' else write_zip)(out, entries, epoch)


if __name__ == '__main__':
    main(sys.argv)
