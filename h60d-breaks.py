#!/usr/bin/env python3
# Deliberate breaks of the fast paths' entry conditions: each applied alone,
# simulator-console and unit_sim rebuilt, the differential tests run; every
# break must make them fail. Usage: h56-breaks.py [N...]
import subprocess, sys, os
os.chdir('/work/wt/h60d')
B = [
 # the XY path taken whatever streams its rows have: inputs not looked at
 ('sim/core/pipeline.cpp', 'if ((in & c.lazy_in) | (out & c.lazy_out) | mx.slow | my.slow)', 'if ((out & c.lazy_out) | mx.slow | my.slow)'),
 # ... outputs not looked at
 ('sim/core/pipeline.cpp', 'if ((in & c.lazy_in) | (out & c.lazy_out) | mx.slow | my.slow)', 'if ((in & c.lazy_in) | mx.slow | my.slow)'),
 # the update of the X side's address register not marked
 ('sim/core/pipeline.cpp', 'if (f.xmm) change |= one << (CS_R0 + f.xreg);', ''),
 # the Y side's register read onto the bus not marked read
 ('sim/core/pipeline.cpp', '(f.y_to_reg ? 0 : y_bits);', '0;'),
 # the XY record made for moves of a and b too (their limiter ignored)
 ('sim/core/pipeline.cpp', 'if (e < 2 && f < 2) {', 'if (e < 4 && f < 4) {'),
]
import signal
current = None
def restore(*_):
    if current: open(current[0], 'w').write(current[1])
    sys.exit(1)
signal.signal(signal.SIGTERM, restore)
signal.signal(signal.SIGINT, restore)
sel = [int(a) for a in sys.argv[1:]] or range(len(B))
targets = os.environ.get('TARGETS', 'unit_sim').split()
for i in sel:
    f, a, b = B[i]
    src = open(f).read()
    current = (f, src)
    if a not in src:
        print(f'break {i}: pattern not found'); continue
    open(f, 'w').write(src.replace(a, b, 1))
    try:
        r = subprocess.run(['cmake', '--build', 'build', '-j4', '--target'] + targets, capture_output=True, text=True)
        if r.returncode:
            print(f'break {i}: build failed'); continue
        r = subprocess.run('build/bin/unit_sim --gtest_filter="*FastDiff*" 2>&1 | grep -E "^\\[  FAILED|Failure|<< sc.name|Which is" ; true', shell=True, capture_output=True, text=True)
        import re
        failed = sorted(set(int(m.group(1)) for m in re.finditer(r'FAILED  \] Programs/FastDiffScenario\.\w+/(\d+)', r.stdout)))
        print(f'break {i} ({f}: {a!r}): {len(failed)} scenarios fail: {failed}')
    finally:
        open(f, 'w').write(src)
        current = None
subprocess.run(['cmake', '--build', 'build', '-j4', '--target'] + targets, capture_output=True)
