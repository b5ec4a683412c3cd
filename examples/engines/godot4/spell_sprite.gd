# A Sprite2D that plays a spell shader written by spell-frames (--out NAME.gdshader).
# Give the Sprite2D a ShaderMaterial with that shader and this script, and set
# its texture_filter to Nearest; the spell starts when the node is ready, or
# again at start_spell().
extends Sprite2D

var started_ms := 0

func _ready() -> void:
	start_spell()

func start_spell() -> void:
	started_ms = Time.get_ticks_msec()

# The tick comes from whole milliseconds, as the preview counts them.
func _process(_delta: float) -> void:
	show_tick((Time.get_ticks_msec() - started_ms) / 75)

func show_tick(tick: int) -> void:
	(material as ShaderMaterial).set_shader_parameter("tick", tick)

# For a sprite sheet: the frame (x, y, w, h in texels) the sprite shows, so that
# outlines and shadows never reach into the frames beside it.
func show_frame(rect: Rect2i) -> void:
	region_enabled = true
	region_rect = Rect2(rect)
	(material as ShaderMaterial).set_shader_parameter("frame", Vector4i(rect.position.x, rect.position.y, rect.size.x, rect.size.y))
