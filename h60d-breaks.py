#!/usr/bin/env python3
# Deliberate breaks of the fast paths' entry conditions: each applied alone,
# simulator-console and unit_sim rebuilt, the differential tests run; every
# break must make them fail. Usage: h56-breaks.py [N...]
import subprocess, sys, os
os.chdir('/work/wt/h60d')
B = [
 # the XY path taken whatever streams its rows have: inputs not looked at
 ('sim/core/pipeline.cpp', '((f.in & c.lazy_in) | (f.out & c.lazy_out)))', '(f.out & c.lazy_out))'),
 # ... outputs not looked at
 ('sim/core/pipeline.cpp', '((f.in & c.lazy_in) | (f.out & c.lazy_out)))', '(f.in & c.lazy_in))'),
 # the update of the X side's address register not marked
 ('sim/core/pipeline.cpp', '(f.xmm ? one << (CS_R0 + f.xreg) : 0)', '0'),
 # the Y side's register read onto the bus not marked read
 ('sim/core/pipeline.cpp', 'f.read = agu | (f.x_to_reg ? 0 : mx.bits) | (f.y_to_reg ? 0 : my.bits);', 'f.read = agu | (f.x_to_reg ? 0 : mx.bits);'),
 # the XY record made for moves of a and b too (their limiter ignored)
 ('sim/core/pipeline.cpp', 'if (e >= 2 || g >= 2) return;', 'if (e >= 4 || g >= 4) return;'),
 # the multiply's marks gathered whatever streams its rows have: inputs
 ('sim/core/pipeline.cpp', '!((f.mul_in & c.lazy_in) | (f.mul_change & c.lazy_out));', '!(f.mul_change & c.lazy_out);'),
 # ... outputs
 ('sim/core/pipeline.cpp', '!((f.mul_in & c.lazy_in) | (f.mul_change & c.lazy_out));', '!(f.mul_in & c.lazy_in);'),
 # the gathered multiply's sr not written back
 ('sim/core/alu.cpp', '  }\n  w[CS_SR] = w[CS_ALU_SR];\n}', '  }\n}'),
 # the gathered multiply runs as mac whatever its operation
 ('sim/core/alu.cpp', '    case SIM_ALU_MPY: multiply<false, false, false, true>(c); break;\n', ''),
 # the multiply's change marks not or-ed in
 ('sim/core/pipeline.cpp', '    lazy->change |= f.mul_change;\n', ''),
 # sr left out of the multiply's change marks
 ('sim/core/pipeline.cpp', 'f.mul_change = ma.bits | ms.bits;', 'f.mul_change = ma.bits;'),
 # the multiply's operands not marked read
 ('sim/core/pipeline.cpp', 'f.mul_read = ma.bits | m1.bits | m2.bits;', 'f.mul_read = ma.bits;'),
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
