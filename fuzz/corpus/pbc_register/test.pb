
ª	

test.protot"G
Item
id (Rid
name (	Rname
kids (2.t.ItemRkids"Ô
All
i32 (Ri32
i64 (Ri64
u32 (Ru32
u64 (Ru64
s32 (Rs32
s64 (Rs64
f32 (Rf32
f64 (Rf64
sf32	 (Rsf32
sf64
 (Rsf64
b (Rb
fl (Rfl
d (Rd
s (	Rs
by (Rby
color (2.t.ColorRcolor
item (2.t.ItemRitem
ri32 (Rri32
pi32 (BRpi32
pfl (BRpfl
pf32 (BRpf32
psf32 (BRpsf32
rd (Rrd
rs (	Rrs
items (2.t.ItemRitems 
rcolor (2.t.ColorRrcolor
ps64 (BRps64
req (Rreq
di (:7Rdi
ds  (	:hiRds
dc! (2.t.Color:GREENRdc
dd" (:2.5Rdd
db# (:trueRdb
ru64$ (Rru64*d€€€€"#
Ext2
extra.t.Alld (Rextra"¤
G
a (Ra
b (Rb
c (Rc
f (Rf
i	 (Ri
l (Rl
ri (Rri
pk (BRpk
e (2.t.ColorRe
pf (BRpf
px (BRpx
psx (BRpsx
s64 (Rs64
rs64 (Rrs64
str  (	Rstr
msg! (2.t.ItemRmsg*-
Color
RED	
GREEN
NEGýÿÿÿÿÿÿÿÿ