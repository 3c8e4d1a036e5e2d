#!/usr/bin/env python3
"""Reads the resources of a built Windows program and checks its identity: the file name, the
version record, the one application icon and the application manifest.

  Resourcecheck.py PROGRAM --name Tovrel.exe --description Tovrel --version 1.0.0
                   --manifest window|console

The version is the project's (one to four numbers); the record must carry it padded to four.
Everything is read from the file itself: the PE headers, the resource tree, the VS_VERSIONINFO
structure, the icon group and the manifest's XML. Exits 1 with one line per fault."""

import argparse
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
VFT_APP = 1
VOS_NT_WINDOWS32 = 0x40004
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10",
}
ICON_SIZES = {16, 20, 24, 32, 40, 48, 64, 128, 256}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Fault(Exception):
    pass


def unpack(fmt, data, offset):
    if offset < 0 or offset + struct.calcsize(fmt) > len(data):
        raise Fault(f"the file ends inside a structure at {offset:#x}")
    return struct.unpack_from(fmt, data, offset)


def resources(data):
    """The resource tree as {type: {name: bytes}} (the first language of each)."""
    (pe,) = unpack("<I", data, 0x3C)
    if data[pe : pe + 4] != b"PE\0\0":
        raise Fault("not a PE file")
    sections, optional_size = unpack("<H12xH", data, pe + 6)
    optional = pe + 24
    (magic,) = unpack("<H", data, optional)
    if magic != 0x20B:
        raise Fault(f"not a 64-bit program (optional header magic {magic:#x})")
    (directories,) = unpack("<I", data, optional + 108)
    if directories < 3:
        raise Fault("no resource directory")
    resource_rva, _ = unpack("<II", data, optional + 112 + 2 * 8)
    table = []
    for i in range(sections):
        vsize, rva, raw_size, raw = unpack("<8xIIII", data, optional + optional_size + 40 * i)
        table.append((rva, max(vsize, raw_size), raw))

    def offset(rva):
        for start, size, raw in table:
            if start <= rva < start + size:
                return raw + rva - start
        raise Fault(f"address {rva:#x} lies in no section")

    root = offset(resource_rva)

    def entries(directory):
        named, ids = unpack("<12xHH", data, root + directory)
        for i in range(named + ids):
            ident, target = unpack("<II", data, root + directory + 16 + 8 * i)
            yield ident, target

    tree = {}
    for kind, kinds in entries(0):
        if not kinds & 0x80000000:
            raise Fault("a resource type without names")
        for name, names in entries(kinds & 0x7FFFFFFF):
            if not names & 0x80000000:
                raise Fault("a resource name without languages")
            for _, leaf in entries(names & 0x7FFFFFFF):
                rva, size = unpack("<II", data, root + leaf)
                start = offset(rva)
                if start + size > len(data):
                    raise Fault("a resource reaches past the end of the file")
                tree.setdefault(kind, {}).setdefault(name, data[start : start + size])
                break
    return tree


def align4(n):
    return (n + 3) & ~3


def version_node(data, at, end):
    """One VS_VERSIONINFO node: (key, value bytes, is text, children, end of the node)."""
    length, value_length, text = unpack("<HHH", data, at)
    node_end = at + length
    if length < 6 or node_end > end:
        raise Fault("a version node reaches past its parent")
    key_end = at + 6
    while True:
        (unit,) = unpack("<H", data, key_end)
        if unit == 0 or key_end >= node_end:
            break
        key_end += 2
    key = data[at + 6 : key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    value_size = value_length * 2 if text else value_length
    if value_at + value_size > node_end:
        raise Fault(f"the value of version node {key} reaches past the node")
    value = data[value_at : value_at + value_size]
    children = []
    child = align4(value_at + value_size)
    while child < node_end:
        children.append(version_node(data, child, node_end))
        child = align4(children[-1][4])
    return key, value, text, children, node_end


def check_version(record, args, faults):
    key, fixed, _, children, _ = version_node(record, 0, len(record))
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        faults.append("the version record has no VS_FIXEDFILEINFO")
        return
    numbers = [int(n) for n in args.version.split(".")]
    numbers += [0] * (4 - len(numbers))
    dotted = ".".join(map(str, numbers))
    (signature, _, file_ms, file_ls, product_ms, product_ls, _, flags, system, kind, _, _, _) = (
        struct.unpack("<13I", fixed))
    if signature != 0xFEEF04BD:
        faults.append(f"VS_FIXEDFILEINFO signature {signature:#x}")
    for what, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        found = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        if found != numbers:
            faults.append(f"{what} version fields {found}, expected {numbers}")
    if flags != 0:
        faults.append(f"file flags {flags:#x}, expected none")
    if kind != VFT_APP:
        faults.append(f"file type {kind}, expected an application ({VFT_APP})")
    if system != VOS_NT_WINDOWS32:
        faults.append(f"file OS {system:#x}, expected {VOS_NT_WINDOWS32:#x}")

    strings, translations = {}, []
    for child_key, _, _, grandchildren, _ in children:
        for table_key, value, _, items, _ in grandchildren:
            if child_key == "StringFileInfo":
                for name, text, _, _, _ in items:
                    strings[(table_key, name)] = text.decode("utf-16-le").rstrip("\0")
            elif child_key == "VarFileInfo" and table_key == "Translation":
                translations += [unpack("<HH", value, i) for i in range(0, len(value), 4)]
    expected = {
        "FileDescription": args.description,
        "ProductName": "Tovrel",
        "FileVersion": dotted,
        "ProductVersion": dotted,
        "OriginalFilename": args.name,
    }
    for name, text in expected.items():
        found = strings.get(("040904E4", name))
        if found != text:
            faults.append(f"{name} is {found!r}, expected {text!r} (string table 040904E4)")
    if translations != [(0x0409, 0x04E4)]:
        faults.append(f"translations {translations}, expected [(0x0409, 0x04E4)]")


def check_icon(tree, faults):
    groups = tree.get(RT_GROUP_ICON, {})
    if len(groups) != 1:
        faults.append(f"{len(groups)} icon groups, expected one application icon")
        return
    (group,) = groups.values()
    _, kind, count = unpack("<HHH", group, 0)
    sizes = set()
    for i in range(count):
        width, height, _, _, _, bits, _, ident = unpack("<BBBBHHIH", group, 6 + 14 * i)
        size = width or 256
        sizes.add(size)
        image = tree.get(RT_ICON, {}).get(ident)
        if image is None:
            faults.append(f"the icon of {size} pixels is missing (RT_ICON {ident})")
        elif size == 256 and not image.startswith(PNG_SIGNATURE):
            faults.append("the icon of 256 pixels is not PNG-compressed")
        if (width or 256) != (height or 256) or bits != 32:
            faults.append(f"an icon of {width}x{height} at {bits} bits")
    if kind != 1 or sizes != ICON_SIZES:
        faults.append(f"icon sizes {sorted(sizes)}, expected {sorted(ICON_SIZES)}")


def check_manifest(tree, args, faults):
    manifests = tree.get(RT_MANIFEST, {})
    if list(manifests) != [1]:
        faults.append(f"manifest resources {sorted(manifests)}, expected exactly number 1")
        return
    root = ElementTree.fromstring(manifests[1])

    def find(path):
        return root.findall(path, {
            "v1": "urn:schemas-microsoft-com:asm.v1",
            "v3": "urn:schemas-microsoft-com:asm.v3",
            "c": "urn:schemas-microsoft-com:compatibility.v1",
            "s05": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
            "s16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
        })

    levels = [e.get("level") for e in find(".//v3:requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        faults.append(f"execution levels {levels}, expected ['asInvoker']")
    systems = {e.get("Id") for e in find("./c:compatibility/c:application/c:supportedOS")}
    if systems != set(SUPPORTED_OS):
        names = sorted(SUPPORTED_OS.get(s, s) for s in systems)
        faults.append(f"supported systems {names}, expected Windows Vista to Windows 10")
    controls = [e.get("version") for e in find("./v1:dependency/v1:dependentAssembly/v1:assemblyIdentity")
                if e.get("name") == "Microsoft.Windows.Common-Controls"]
    awareness = [e.text for e in find("./v3:application/v3:windowsSettings/s16:dpiAwareness")]
    if args.manifest == "window":
        if controls != ["6.0.0.0"]:
            faults.append(f"common controls {controls}, expected version 6.0.0.0")
        if awareness != ["PerMonitorV2"]:
            faults.append(f"DPI awareness {awareness}, expected PerMonitorV2")
    elif controls or awareness:
        faults.append("a console program's manifest asks for common controls or DPI awareness")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--name", required=True)
    parser.add_argument("--description", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--manifest", choices=("window", "console"), required=True)
    args = parser.parse_args()
    with open(args.program, "rb") as f:
        data = f.read()
    faults = []
    if os.path.basename(args.program) != args.name:
        faults.append(f"the program file is named {os.path.basename(args.program)}")
    try:
        tree = resources(data)
        versions = tree.get(RT_VERSION, {})
        if list(versions) != [1]:
            faults.append(f"version records {sorted(versions)}, expected exactly number 1")
        else:
            check_version(versions[1], args, faults)
        check_icon(tree, faults)
        check_manifest(tree, args, faults)
    except (Fault, ElementTree.ParseError, UnicodeDecodeError) as fault:
        faults.append(str(fault))
    for fault in faults:
        print(f"{args.program}: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
