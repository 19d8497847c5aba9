#!/usr/bin/env python3
# scripts/natives-fuzz-seeds.py SOURCE_DIR
# Writes one seed of the natives fuzzer's whole-table decoding for each probe module of the development data: the
# natives the probe calls, in its order, with argument picks that vary from call to call.
import glob, os, re, sys
root = sys.argv[1]
rows = [l.rstrip('\n').split('\t') for l in open(os.path.join(root, 'tests/script/natives/natives.list'))]
classes = []
by_sig = {}
for index, cls, pos, sig, kind, arity, _ in rows:
    if cls not in classes:
        classes.append(cls)
    name_params = sig.split(' -> ')[0]
    by_sig.setdefault(cls + '.' + name_params, []).append((int(index), int(pos), int(kind.split()[1])))
call_re = re.compile(r'(?:call native|invoke)\s+([A-Za-z0-9_\[\]]+\.[A-Za-z0-9_]+\([^)]*\))(?:\[(\d+)\])?')
out = os.path.join(root, 'tests/fuzz/corpus/fuzz_natives')
for path in sorted(glob.glob(os.path.join(root, 'tools/data/probes/*.kas'))):
    probe = os.path.splitext(os.path.basename(path))[0]
    calls = []
    for line in open(path):
        m = call_re.search(line)
        if not m or m.group(1) not in by_sig:
            continue
        found = by_sig[m.group(1)]
        occurrence = int(m.group(2) or 0)
        calls.append((m.group(1), found[min(occurrence, len(found) - 1)]))
    if not calls:
        continue
    for part in range(0, len(calls), 64):
        data = bytearray([1])
        for n, (sig, (index, pos, kind)) in enumerate(calls[part:part + 64]):
            cls = sig.split('.')[0]
            data += bytes([classes.index(cls), pos & 0xFF, pos >> 8])
            pick = (n * 37 + index) & 0xFF
            params = sig[sig.index('(') + 1:-1]
            params = [p for p in params.split(',') if p]
            if kind == 0 and cls == 'ScriptPlayer':
                data += bytes([1, 1 + n % 2])
            elif kind == 0:
                data += bytes([pick])
            for i, p in enumerate(params):
                b = (pick + 13 * (i + 1)) & 0xFF
                data.append(b)
                if p == 'int' and b % 4 == 0:
                    data += (n + i).to_bytes(4, 'little')
        name = 'probe-%s%s' % (probe, '' if part == 0 else '-%d' % (part // 64 + 1))
        open(os.path.join(out, name), 'wb').write(bytes(data))
        print(name, len(calls[part:part + 64]), len(data))
