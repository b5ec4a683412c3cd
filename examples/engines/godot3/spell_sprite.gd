# A Sprite that plays a spell shader written by spell-frames (--out NAME.shader).
# Give the Sprite a ShaderMaterial with that shader and this script; the spell
# starts when the node is ready, or again at start_spell().
extends Sprite

var started_ms = 0

func _ready():
	start_spell()

func start_spell():
	started_ms = OS.get_ticks_msec()

# The tick comes from whole milliseconds, as the preview counts them.
func _process(_delta):
	show_tick((OS.get_ticks_msec() - started_ms) / 75)

func show_tick(tick):
	material.set_shader_param("tick", tick)

# For a sprite sheet: the frame (x, y, w, h in texels) the sprite shows, so that
# outlines and shadows never reach into the frames beside it.
func show_frame(rect):
	region_enabled = true
	region_rect = rect
	material.set_shader_param("frame", [int(rect.position.x), int(rect.position.y), int(rect.size.x), int(rect.size.y)])
