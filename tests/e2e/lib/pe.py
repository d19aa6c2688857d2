"""What a Windows program file carries, read on the host: the resources of
a PE file by type and id (whether setup.exe has the uninstaller embedded,
for one)."""
import gzip
import struct
from pathlib import Path

RT_RCDATA = 10


def _resource_section(data):
    """(bytes of the resource directory's section from the directory on,
    its offset in the file) or None when the file has no resources."""
    if data[:2] != b"MZ":
        raise ValueError("not a Windows program file")
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    rva, size = struct.unpack_from("<II", data, directories + 2 * 8)  # 2: resources
    if not rva or not size:
        return None
    table = optional + optional_size
    for i in range(sections):
        _, virtual_size, address, raw_size, raw = struct.unpack_from("<8sIIII", data,
                                                                     table + 40 * i)
        if address <= rva < address + max(virtual_size, raw_size):
            return raw + (rva - address)
    raise ValueError("the resource directory lies in no section")


def _entries(data, base, offset):
    """(id or None for a named entry, offset, is a directory) of a resource
    directory's entries."""
    named, ids = struct.unpack_from("<HH", data, base + offset + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
        yield (None if name & 0x80000000 else name,
               target & 0x7FFFFFFF, bool(target & 0x80000000))


def resource_ids(path, resource_type):
    """The numeric ids of the resources of `resource_type` in a PE file."""
    data = Path(path).read_bytes()
    base = _resource_section(data)
    if base is None:
        return set()
    for type_id, offset, is_dir in _entries(data, base, 0):
        if type_id == resource_type and is_dir:
            return {rid for rid, _, _ in _entries(data, base, offset) if rid is not None}
    return set()


def has_rcdata(path, resource_id):
    return resource_id in resource_ids(path, RT_RCDATA)


def _section_rva_offset(data, rva):
    """The file offset of `rva`."""
    pe, = struct.unpack_from("<I", data, 0x3C)
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    table = pe + 24 + optional_size
    for i in range(sections):
        _, virtual_size, address, raw_size, raw = struct.unpack_from("<8sIIII", data,
                                                                     table + 40 * i)
        if address <= rva < address + max(virtual_size, raw_size):
            return raw + (rva - address)
    raise ValueError("the address lies in no section")


def rcdata(path, resource_id):
    """The bytes of RCDATA `resource_id` (its first language), or None."""
    data = Path(path).read_bytes()
    base = _resource_section(data)
    if base is None:
        return None
    for type_id, offset, is_dir in _entries(data, base, 0):
        if type_id != RT_RCDATA or not is_dir:
            continue
        for rid, names, named_dir in _entries(data, base, offset):
            if rid != resource_id or not named_dir:
                continue
            for _, leaf, leaf_is_dir in _entries(data, base, names):
                if leaf_is_dir:
                    continue
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = _section_rva_offset(data, rva)
                return data[start:start + size]
    return None


def companion(path, resource_id):
    """The companion program carried as RCDATA `resource_id`, unpacked as the
    setup unpacks it (a gzip frame, or a plain image), or None."""
    stored = rcdata(path, resource_id)
    if stored is None or stored[:2] == b"MZ":
        return stored
    return gzip.decompress(stored)
